# What the program, its tests, its benchmarks and its scripts must agree on,
# each written once, here: where the base lives and where the window's
# controls sit. The configure step writes it out twice, as the C++ header
# ratingview/facts.h (target ratingview_facts) and as the shell include
# facts.sh in the build folder, which the smoke tests and scripts source.

# The base: two files, read in this order, in one folder on drive C:.
set(RATINGVIEW_BASE_FOLDER "Varnoquist")
set(RATINGVIEW_FIRST_FILE "loz.lxz")
set(RATINGVIEW_SECOND_FILE "tix.lxz")

# The window's client area and its controls: name, left, top, width and
# height in twips (1/1440 inch, so 15 to a pixel at 96 dots per inch).
set(RATINGVIEW_TWIPS_PER_PIXEL 15)
set(layout
    window 0 0 9255 2055
    Label1 120 240 615 255
    Label5 1440 240 255 375
    Label2 2400 240 615 255
    Label3 3840 240 615 255
    Label4 5160 240 255 375
    Label6 6600 240 375 375
    Label7 7320 240 615 255
    Label8 8400 240 615 255
    all 0 600 9255 615
    p 0 1320 1215 495
    ts 1320 1320 4095 495
    p2 5640 1320 1335 495
    Command1 7920 1320 1335 495)

set(RATINGVIEW_LAYOUT_CXX "")
set(RATINGVIEW_LAYOUT_SH "")
list(LENGTH layout length)
math(EXPR last "${length} - 1")
foreach(at RANGE 0 ${last} 5)
    math(EXPR at1 "${at} + 1")
    math(EXPR at2 "${at} + 2")
    math(EXPR at3 "${at} + 3")
    math(EXPR at4 "${at} + 4")
    list(GET layout ${at} name)
    list(GET layout ${at1} left)
    list(GET layout ${at2} top)
    list(GET layout ${at3} width)
    list(GET layout ${at4} height)
    string(APPEND RATINGVIEW_LAYOUT_CXX
           "inline constexpr TwipRect ${name}{${left}, ${top}, ${width}, ${height}};\n")
    # In pixels, as the window rounds them, and the control's middle, where
    # a test clicks it.
    foreach(value left top width height)
        math(EXPR ${value} "${${value}} / ${RATINGVIEW_TWIPS_PER_PIXEL}")
    endforeach()
    math(EXPR x "${left} + ${width} / 2")
    math(EXPR y "${top} + ${height} / 2")
    string(APPEND RATINGVIEW_LAYOUT_SH "${name}_left=${left} ${name}_top=${top} "
           "${name}_width=${width} ${name}_height=${height} ${name}_x=${x} ${name}_y=${y}\n")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/facts.h.in
               ${PROJECT_BINARY_DIR}/facts/include/ratingview/facts.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/facts.sh.in ${PROJECT_BINARY_DIR}/facts.sh @ONLY)
add_library(ratingview_facts INTERFACE)
target_include_directories(ratingview_facts INTERFACE ${PROJECT_BINARY_DIR}/facts/include)
