# Video splashes: FFmpeg's libraries read the file, decode its picture and
# sound, convert the picture to ARGB and the sound to the device's rate. They
# are loaded when the first video is opened (platform/video/video_library), so only
# their headers are needed here; the libraries are not linked.
pkg_check_modules(VIDEO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
add_library(video_headers INTERFACE)
target_include_directories(video_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::VIDEO_FFMPEG,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(video_headers INTERFACE $<TARGET_PROPERTY:PkgConfig::VIDEO_FFMPEG,INTERFACE_COMPILE_OPTIONS>)
target_link_libraries(rt_platform PRIVATE video_headers)
