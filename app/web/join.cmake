# Joins the files PARTS (a list) into OUT, in order:
#   cmake -DOUT=FILE "-DPARTS=A;B" -P join.cmake
set(joined "")
foreach(part IN LISTS PARTS)
  file(READ "${part}" text)
  string(APPEND joined "${text}")
endforeach()
file(WRITE "${OUT}" "${joined}")
