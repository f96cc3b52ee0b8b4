# The Windows build (cmake/mingw-w64.cmake): static ICU from scripts/build-windows-deps and
# the lists of what is not built for Windows yet, each with its reason. Digests come from
# Windows' BCrypt (converter/CMakeLists.txt), not OpenSSL.

find_package(ICU REQUIRED COMPONENTS uc i18n data)
# Static ICU: its headers must not ask for DLL imports, and static libraries link in the
# order they depend on each other (i18n, then uc, then the data).
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION)
set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data)
set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)

# Large translation units (the SQL engine, test files full of cases) exceed PE/COFF's
# default section count.
add_compile_options(-Wa,-mbig-obj)

# Targets that do not compile for Windows yet; shrink as the port lands. A target's
# dependents must be listed too. Test programs listed here register no tests.
set(FVD_WINDOWS_SKIP "" CACHE STRING "Targets left out of the Windows build")

# Test files left out on Windows: they fork, call the shell, or use POSIX calls directly.
# Each stays in the Linux build; port one to platform/ChildProcess and remove it here.
set(FVD_WINDOWS_EXCLUDED_TESTS
  # file                                        why it cannot run on Windows as written
  app/cli/tests/Mny2fvdTest.cpp           # runs the programs through the shell (std::system, wait status)
  app/cli/tests/Mny2fvdCrashTest.cpp      # forks runs and kills them with signals
  app/cli/tests/Mny2fvdMoneyFileTest.cpp  # shell command lines with cd and redirections
  app/cli/tests/Mny2fvdSafetyTest.cpp     # forks runs on a pseudo-terminal, wait statuses
  app/cli/tests/PrivateBuildEquivalenceTest.cpp # runs fvd through the shell (std::system, wait status)
  converter/tests/MnyExportProgramTest.cpp              # fork and execv of mnyexport
  converter/tests/MnyExportOutputTest.cpp               # runs mnyexport through fork and wait (MnyExportRun.h)
  converter/tests/MnyCipherTest.cpp                     # computes the expected digests with OpenSSL
  engine/access/tests/RandomMixTest.cpp                 # dlopen
  engine/access/tests/TempTableTest.cpp                 # setenv for TMPDIR
  engine/storage/catalogue/tests/CatalogTest.cpp        # fork
  engine/storage/file/tests/PageManagerTest.cpp         # the POSIX Env and /proc/self/fd
  migration/lancement/tests/DossierPublicationTest.cpp  # flock holds the dossier from outside
  migration/lancement/tests/RepertoireTravailTest.cpp   # fork, setenv
  migration/lancement/tests/DossierPrepTest.cpp         # runs fvd check through the shell
  migration/lancement/tests/ExporteMNYTest.cpp          # kill, chmod, mkdtemp, setenv
  migration/contexte/tests/RapportMigrationTest.cpp     # setenv for the locale variables
  migration/lancement/tests/LanceMigrationTest.cpp      # setenv
  platform/tests/ProcessTest.cpp                        # fork, pipe, flock, /proc
  tools/tests/SqlKillTest.cpp                           # posix_spawn and kill
  tools/tests/TemplateTest.cpp                          # runs fvd check through the shell
  tools/tests/CommandLineTest.cpp                       # runs fvd through the shell (/dev/full, wait status)
  tools/tests/ShellTest.cpp                             # drives fvd sql through a pseudo-terminal (forkpty)
)
