# The Windows build (cmake/mingw-w64.cmake): static ICU from scripts/build-windows-deps,
# digests from Windows' BCrypt instead of OpenSSL, and the lists of what is not built for
# Windows yet, each with its reason.

find_package(ICU REQUIRED COMPONENTS uc i18n data)
# Static ICU: its headers must not ask for DLL imports, and static libraries link in the
# order they depend on each other (i18n, then uc, then the data).
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data)
set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)

# The Money file's digests (MD5, SHA-1).
add_library(fvd_digest INTERFACE)
target_link_libraries(fvd_digest INTERFACE bcrypt)

# Large translation units (the SQL engine, test files full of cases) exceed PE/COFF's
# default section count.
add_compile_options(-Wa,-mbig-obj)

# Targets that do not compile for Windows yet; shrink as the port lands. A target's
# dependents must be listed too. Test programs listed here register no tests.
set(FVD_WINDOWS_SKIP "" CACHE STRING "Targets left out of the Windows build")

# Test files left out on Windows: they fork, call the shell, or use POSIX calls directly.
# Each stays in the Linux build; port one to platform/ChildProcess and remove it here.
set(FVD_WINDOWS_EXCLUDED_TESTS "" CACHE STRING "Test files left out of the Windows build")
