# The same sources give the same program wherever they are checked out and built, as dpkg-buildflags'
# reproducible=+fixfilepath does for Debian's own packages: the source and build directories' paths are
# left out of the debug information, and so out of the build ID that a stripped program keeps. The build
# directory is named last so that it wins where it lies inside the source directory.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
