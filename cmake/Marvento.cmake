# Settings shared by every target of the project.
add_library(marvento_common INTERFACE)
target_compile_features(marvento_common INTERFACE cxx_std_20)
target_compile_options(marvento_common INTERFACE -Wall -Wextra)
# Warnings fail the test build through cmake/compile-checked.sh (MARVENTO_WERROR=1), not
# through -Werror: a user's build with a newer compiler must not break on a new warning, and
# the compile lines stay the same for both.
target_compile_definitions(marvento_common INTERFACE
    QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    QT_NO_CAST_FROM_BYTEARRAY
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
# lld links a test program in a third of the processor time GNU ld takes; both make the same
# program.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MARVENTO_HAVE_LLD)
if(MARVENTO_HAVE_LLD)
    target_link_options(marvento_common INTERFACE -fuse-ld=lld)
endif()
# Includes are written from the repository root: "data/cursor.h".
target_include_directories(marvento_common INTERFACE ${PROJECT_SOURCE_DIR})
if(MARVENTO_SANITIZE)
    target_compile_options(marvento_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(marvento_common INTERFACE -fsanitize=address,undefined)
endif()

# Qt headers that nearly every file includes, compiled once for every library: making the header
# costs as much as compiling a whole library unit, so the libraries share one instead of making
# one each. GCC takes it wherever the macros it looked at are defined as they were here.
set(MARVENTO_PCH_HEADERS <QString> <QStringList> <QVariant> <QObject> <QList> <QHash>)
add_library(marvento_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pchhost.cpp)
target_link_libraries(marvento_pch PRIVATE marvento_common Qt6::Core)
target_precompile_headers(marvento_pch PRIVATE ${MARVENTO_PCH_HEADERS})

function(marvento_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC marvento_common ${ARG_LIBS})
    # clang refuses a precompiled header made under other sanitizer flags, which the fuzz build
    # gives some libraries; there each library makes its own.
    if(MARVENTO_FUZZ)
        target_precompile_headers(${name} PRIVATE ${MARVENTO_PCH_HEADERS})
    else()
        target_precompile_headers(${name} REUSE_FROM marvento_pch)
    endif()
    # A library's sources are compiled a few at a time in one unit: the Qt headers they share
    # are parsed once per unit instead of once per file, which is most of a fresh build.
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${MARVENTO_UNITY_BUILD})
endfunction()

# Every test is compiled with the same Qt modules and without Qt's per-folder test-data
# paths (no test looks its data up through them), so that one precompiled header of the
# test framework, made by tests/CMakeLists.txt, serves them all: GCC takes a precompiled
# header only where every macro it looked at is defined as it was then.
set(MARVENTO_TEST_PCH_HEADERS ${MARVENTO_PCH_HEADERS} <QtTest> <QtWidgets> <QSqlDatabase>
    <QSqlQuery> <QTemporaryDir> <QProcess>)
# The test header's host (tests/CMakeLists.txt) is compiled the same way as the tests: GCC takes
# a precompiled header only at the optimisation level it was made with. Line tables are debug
# information enough for a failing test's backtrace, and far less to write than full -g.
set(MARVENTO_TEST_OPTIMIZATION -O0 -g1)
add_library(marvento_test_common INTERFACE)
target_link_libraries(marvento_test_common INTERFACE
    marvento_common Qt6::Test Qt6::Widgets Qt6::Sql Qt6::Network Qt6::PrintSupport)
target_compile_options(marvento_test_common INTERFACE
    -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

# One line per test: marvento_add_test(tst_cursor SOURCES tst_cursor.cpp LIBS data)
function(marvento_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE marvento_test_common ${ARG_LIBS})
    target_precompile_headers(${name} REUSE_FROM marvento_test_pch)
    # Each test includes its own moc output, so the file automoc generates beside it is empty;
    # loading the large header into it would be most of its cost.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    # A test's own code is compiled unoptimised, which cuts its compile time by a third; the program's
    # libraries it tests are built as the program uses them.
    target_compile_options(${name} PRIVATE ${MARVENTO_TEST_OPTIMIZATION})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# Installs files into the user's data folder only where they are not there yet: reinstalling
# or upgrading the program replaces program files and never the office's tables or texts.
function(marvento_install_user_files destination)
    foreach(file IN LISTS ARGN)
        get_filename_component(name "${file}" NAME)
        install(CODE "
            if(EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
                message(STATUS \"Kept: \${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
            else()
                file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\"
                     TYPE FILE FILES \"${file}\")
            endif()")
    endforeach()
endfunction()
