# Sourced by the build scripts: compilations come from ccache when it is
# installed, so a run after a small change recompiles only what changed.
# Paths are hashed relative to the tree, so a clone in another folder finds
# the same entries.
launcher=()
if command -v ccache > /dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
