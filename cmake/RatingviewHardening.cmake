# The hardening that Debian's own builds give a program (dpkg-buildflags with
# hardening=+all): fortified libc calls, stack protector and stack clash
# protection, control-flow protection, a position-independent executable, and
# a read-only relocation table bound at start. The one place these flags are
# set; on for every target of the build while RATINGVIEW_HARDENING is on.
#
# The sanitizer and fuzz builds leave it off: AddressSanitizer checks more
# than the fortified calls do and does not see through them, and the fuzzer
# wants its code as plain as it can have it.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(RATINGVIEW_SANITIZE OR RATINGVIEW_FUZZ)
    set(hardening_default OFF)
else()
    set(hardening_default ON)
endif()
option(RATINGVIEW_HARDENING "Build with the hardening flags of Debian's builds" ${hardening_default})

if(RATINGVIEW_HARDENING AND (RATINGVIEW_SANITIZE OR RATINGVIEW_FUZZ))
    message(STATUS "ratingview: no hardening flags in a sanitizer or fuzz build")
elseif(RATINGVIEW_HARDENING AND NOT MSVC)
    # A flag the compiler or linker of this machine lacks (-fcf-protection off
    # x86, say) is left out rather than failing the build.
    set(hardening_compile)
    foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "RATINGVIEW_HAS${flag}" has_flag)
        check_cxx_compiler_flag(${flag} ${has_flag})
        if(${has_flag})
            list(APPEND hardening_compile ${flag})
        endif()
    endforeach()
    set(hardening_link)
    foreach(flag "LINKER:-z,relro" "LINKER:-z,now")
        string(MAKE_C_IDENTIFIER "RATINGVIEW_HAS_${flag}" has_flag)
        check_linker_flag(CXX ${flag} ${has_flag})
        if(${has_flag})
            list(APPEND hardening_link ${flag})
        endif()
    endforeach()

    # _FORTIFY_SOURCE works only with optimisation (glibc warns without it);
    # undefined first so that a compiler that sets it already is not warned
    # about a redefinition.
    set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
    add_compile_options(${hardening_compile} $<${optimised}:-U_FORTIFY_SOURCE>
                        $<${optimised}:-D_FORTIFY_SOURCE=3>)
    add_link_options(${hardening_link})

    check_pie_supported(LANGUAGES CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    list(JOIN hardening_compile " " shown_compile)
    message(STATUS "ratingview: hardened with ${shown_compile}, _FORTIFY_SOURCE=3 where "
                   "optimised, PIE, relro and bind-now")
endif()
