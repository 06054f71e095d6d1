# Every test binary links the whole game with the sanitizers, so linking is a
# large part of a clean build: mold links them several times faster than the
# default linker, lld about twice as fast. The fastest one installed is taken
# (scripts/setup installs mold); KOVIR_LINKER names one, or "default".
include(CheckLinkerFlag)
set(KOVIR_LINKER "" CACHE STRING "Linker for -fuse-ld= (mold, lld, bfd, gold, or default); empty picks the fastest found")
if(KOVIR_LINKER STREQUAL "")
    foreach(candidate mold lld)
        check_linker_flag(CXX "-fuse-ld=${candidate}" KOVIR_HAS_LD_${candidate})
        if(KOVIR_HAS_LD_${candidate})
            set(KOVIR_LINKER_USED ${candidate})
            break()
        endif()
    endforeach()
elseif(NOT KOVIR_LINKER STREQUAL "default")
    set(KOVIR_LINKER_USED ${KOVIR_LINKER})
endif()
if(KOVIR_LINKER_USED)
    add_link_options(-fuse-ld=${KOVIR_LINKER_USED})
    message(STATUS "Linking with ${KOVIR_LINKER_USED}")
else()
    message(STATUS "Linking with the compiler's default linker")
endif()
