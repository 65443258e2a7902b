# The hardening a Debian package is expected to have (what `dpkg-buildflags` gives with
# hardening=+all, checked by `hardening-check`): stack protector, fortified string functions,
# read-only relocations bound at start, a position-independent program, and control-flow
# protection. Only the Linux build: the Windows program is linked statically by mingw-w64,
# whose stack protector would need a DLL beside it.
if(NOT VESKA_HARDENING OR WIN32)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  message(FATAL_ERROR "VESKA_HARDENING needs GCC or Clang")
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Fortification works only with optimisation; the release build has it.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
                    -Wformat -Werror=format-security
                    # Build paths stay out of the program: the same sources give the same bytes
                    # wherever they are built.
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_link_options(-Wl,-z,relro -Wl,-z,now)
