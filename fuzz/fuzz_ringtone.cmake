# The ringtone parser and the wave synthesiser are plain code; the target takes their sources
# without the rest of the media folder.
riz_add_fuzz(fuzz_ringtone SOURCES fuzz_ringtone.cpp ${PROJECT_SOURCE_DIR}/media/nokiaringtone.cpp
  ${PROJECT_SOURCE_DIR}/media/wave.cpp LIBS riz_platform)
