# Multiplayer sessions: our session protocol runs over UDP through ENet
# (reliable ordered and unreliable channels).
pkg_check_modules(NET_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(rt_platform PRIVATE PkgConfig::NET_ENET)
# The session's keys: key agreement and the codes that prove who sent a word.
pkg_check_modules(NET_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(rt_platform PRIVATE PkgConfig::NET_SODIUM)
