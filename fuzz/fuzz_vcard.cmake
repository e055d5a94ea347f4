# The vCard reader of the import with its file source; the iCalendar source beside it, over
# its own line reader and libical's zones and rules, takes the same bytes.
riz_add_fuzz(fuzz_vcard SOURCES fuzz_vcard.cpp LIBS riz_outlook_readers)
riz_add_fuzz(fuzz_ical SOURCES fuzz_ical.cpp LIBS riz_outlook_readers)
