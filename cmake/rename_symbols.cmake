# cmake -DNM=nm -DOBJCOPY=objcopy -DPREFIX=p_ -DINPUT=in.a -DOUTPUT=out.a -P rename_symbols.cmake
# Copies the archive INPUT to OUTPUT with every global symbol it defines renamed PREFIX<name>;
# the symbols it only uses keep their names.
cmake_policy(SET CMP0007 NEW)
foreach(variable NM OBJCOPY PREFIX INPUT OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "rename_symbols.cmake: -D${variable}=... is missing")
  endif()
endforeach()

execute_process(COMMAND ${NM} --defined-only --extern-only -P ${INPUT}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rename_symbols.cmake: ${NM} failed on ${INPUT}")
endif()

# Lines are "name type value size"; the archive's member headers end in a colon.
string(REPLACE "\n" ";" lines "${listing}")
set(symbols "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES ":$" AND line MATCHES "^([^ ]+) [A-Za-z] ")
    list(APPEND symbols ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES symbols)
if(NOT symbols)
  message(FATAL_ERROR "rename_symbols.cmake: ${INPUT} defines no global symbol")
endif()

set(map "")
foreach(symbol IN LISTS symbols)
  string(APPEND map "${symbol} ${PREFIX}${symbol}\n")
endforeach()
file(WRITE ${OUTPUT}.syms "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${OUTPUT}.syms ${INPUT} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rename_symbols.cmake: ${OBJCOPY} failed on ${INPUT}")
endif()
