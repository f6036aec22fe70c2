# One library per layer; every .cpp of the layer's folder belongs to it, so a
# new unit needs no build edit.
#
# A layer's headers are included as "<layer>/Name.h". Each library exposes an
# include folder that holds its own layer folder and nothing else (a link to
# src/<layer> made at configure time), and passes it on to the layers that
# link it. So a layer compiles only against its own headers and those of the
# layers it names below it: an include that points upward or sideways does
# not compile.
function(velkar_layer name)
    cmake_parse_arguments(L "" "" "QT;DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                     ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    set(include_root ${PROJECT_BINARY_DIR}/layers/${name})
    file(MAKE_DIRECTORY ${include_root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_root}/${name} SYMBOLIC)
    add_library(velkar_${name} STATIC ${srcs})
    target_include_directories(velkar_${name} PUBLIC ${include_root})
    target_link_libraries(velkar_${name} PUBLIC ${L_QT} ${L_DEPS})
endfunction()

# Every tst_*.cpp in a test folder is one Qt Test executable registered with
# CTest, linked against the named layer library. Tests include shared
# fixtures as "support/Name.h"; LIBS adds libraries such as the test doubles.
function(velkar_tests layer)
    cmake_parse_arguments(T "" "" "LIBS;ENV;LABELS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp
                                        ${CMAKE_CURRENT_SOURCE_DIR}/support_*.h)
    foreach(src ${tests})
        get_filename_component(tname ${src} NAME_WE)
        set(target ${layer}_${tname})
        add_executable(${target} ${src} ${helpers})
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests
                                                     ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${target} PRIVATE velkar_${layer} Qt6::Test ${T_LIBS})
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;${T_ENV}"
            LABELS "${layer};${T_LABELS}")
    endforeach()
endfunction()
