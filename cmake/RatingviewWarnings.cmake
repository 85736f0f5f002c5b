# Strict warnings for every target of the project; warnings become errors
# when RATINGVIEW_WERROR is on (CI builds).
function(ratingview_strict_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${RATINGVIEW_WERROR}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                               -Wsign-conversion -Wshadow
                               $<$<BOOL:${RATINGVIEW_WERROR}>:-Werror>)
    endif()
endfunction()
