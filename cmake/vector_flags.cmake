# Compile options for the files of one wider instruction set (each such file
# runs only where the processor has the set): pulvax_vector_source(avx2|avx512
# FILE...). Never FMA, so every product is rounded before its sum. gcc for
# Windows does not realign the stack for 32- and 64-byte spills: there the
# assembler turns aligned vector moves into unaligned ones.
function(pulvax_vector_source level)
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
    return()
  endif()
  if(MSVC)
    set(avx2_flags "/arch:AVX2")
    set(avx512_flags "/arch:AVX512")
  else()
    set(avx2_flags "-mavx2;-mno-fma")
    # clang takes AVX-512 away again with -mno-fma (its AVX-512 implies FMA);
    # there -ffp-contract=off alone keeps products and sums apart.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(avx512_flags "-mavx2;-mavx512f;-mavx512bw;-mavx512dq;-mavx512vl")
    else()
      set(avx512_flags "-mavx2;-mavx512f;-mavx512bw;-mavx512dq;-mavx512vl;-mno-fma")
    endif()
    if(WIN32)
      list(APPEND avx2_flags "-Wa,-muse-unaligned-vector-move")
      list(APPEND avx512_flags "-Wa,-muse-unaligned-vector-move")
    endif()
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${${level}_flags}")
endfunction()
