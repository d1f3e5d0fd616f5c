# Helpers shared by the folders' CMake files.

# zeb_sources(VAR dir...): every .cpp of the given folders (relative to the current source dir).
function(zeb_sources var)
    set(all)
    foreach(dir ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND all ${found})
    endforeach()
    set(${var} ${all} PARENT_SCOPE)
endfunction()

# zeb_library(name dirs... DEPS libs...): a static library of the folders' sources; an empty folder
# gives an interface library so that dependants can link it before it has code.
function(zeb_library name)
    cmake_parse_arguments(Z "" "" "DIRS;DEPS" ${ARGN})
    zeb_sources(srcs ${Z_DIRS})
    if(srcs)
        add_library(${name} STATIC ${srcs})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${Z_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${Z_DEPS})
    endif()
endfunction()
