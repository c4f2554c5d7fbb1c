# Video splashes: FFmpeg's libraries read the file, decode its picture and
# sound, convert the picture to ARGB and the sound to the device's rate.
pkg_check_modules(VIDEO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
target_link_libraries(rt_platform PRIVATE PkgConfig::VIDEO_FFMPEG)
target_link_libraries(rt_engine INTERFACE PkgConfig::VIDEO_FFMPEG)
