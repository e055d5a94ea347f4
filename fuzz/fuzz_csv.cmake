# The CSV reader of the contacts import (plain code of the address book's folder).
riz_add_fuzz(fuzz_csv SOURCES fuzz_csv.cpp LIBS riz_sms)
