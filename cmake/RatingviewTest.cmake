include(GoogleTest)

# The labels that ctest -L picks tests by:
#   unit     GoogleTest programs of the Qt-free targets and the fuzz corpus replay
#            (seconds; the inner loop: ctest --preset unit)
#   window   Qt Test programs of the window on the offscreen platform
#   desktop  the real program on a virtual X server, or without a session
#   bench    each benchmark once on a small base
#   package  the install and the Debian package
#   config   the configure step's checks of its settings

# ratingview_add_test(<name> SOURCES <file>... LIBS <target>... [QT] [PREFIX <prefix>])
# Adds a test program that links the project's libraries, built with the
# strict warnings. QT tests are Qt Test programs run on the offscreen platform
# (label window); the others are GoogleTest programs whose cases ctest lists
# one by one (label unit), each name after PREFIX where one is given (for a
# program that builds the cases of another in another way).
function(ratingview_add_test name)
    cmake_parse_arguments(ARG "QT" "PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    ratingview_strict_warnings(${name})
    if(ARG_QT)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                             LABELS window)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
                             PROPERTIES LABELS unit)
    endif()
endfunction()
