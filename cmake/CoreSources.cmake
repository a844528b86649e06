# The core's sources that are the same on every system: archive format and
# reader, writer, transfer and check, the coder, its match search and the
# block stream, the records, the way new files are made and the copy between
# two open files. Each system adds its own file services (platform/) and the
# checksums' hash (cmake/Checksums.cmake).
set(LUMIVERT_CORE_SOURCES
  src/lzhuf/coder.cpp
  src/lzhuf/search.cpp
  src/lzhuf/parallel.cpp
  src/lzhuf/stream.cpp
  src/glue/scramble.cpp
  src/glue/reader.cpp
  src/glue/writer.cpp
  src/glue/transfer.cpp
  src/glue/extract.cpp
  src/glue/inject.cpp
  src/glue/record.cpp
  src/glue/verify.cpp
  src/records/records.cpp
  src/platform/new_file.cpp
  src/platform/file_copy.cpp
)
