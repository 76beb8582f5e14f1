# Cross-compiling, the header-only libraries CLI11 and nlohmann-json come
# from the build machine's Debian packages. Their own targets would put all
# of /usr/include on the include path, whose C library headers are the
# build machine's, not the target system's. The targets are made here over a
# folder that holds those two libraries alone; the packages' files, found
# where Debian installs them, then take the targets as they are.
set(header_only_folder ${CMAKE_BINARY_DIR}/header-only-libraries)
file(MAKE_DIRECTORY ${header_only_folder})
file(CREATE_LINK /usr/include/CLI ${header_only_folder}/CLI SYMBOLIC)
file(CREATE_LINK /usr/include/nlohmann ${header_only_folder}/nlohmann SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(CLI11::CLI11 nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${header_only_folder})
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "CLI11's package files")
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "nlohmann-json's package files")
