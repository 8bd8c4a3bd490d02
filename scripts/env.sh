# Environment shared by the build scripts: ccache outside the checkout, job count.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vmb-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Precompiled headers are cached only with this sloppiness.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# Depend mode: a compile that misses the cache runs the compiler once, not the
# preprocessor first and then the compiler (the build writes the dependency
# files that this mode needs).
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
VMB_JOBS="${VMB_JOBS:-$(nproc)}"
export VMB_JOBS
