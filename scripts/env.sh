# Environment shared by the build scripts: ccache outside the checkout, job count.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vmb-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
VMB_JOBS="${VMB_JOBS:-$(nproc)}"
export VMB_JOBS
