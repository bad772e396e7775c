/*
 * Ties each message-base and node file to its path and clears unused record bytes before a write.
 * Every open_default passes its DATAFILE, a base directory from data_places and a relative name to
 * open_joined, so data_places must be filled in first.
 */
#include "bbsdata/message_records.h"

#include <cstdio>
#include <cstring>

#include "bbsdata/data_places.h"
#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"
#include "bbsdata/record_helpers.h"

// Of the 80 flag bits only flags[0] survives; flags[1] to flags[9] become zero.
void normalise(MCONFDATA& record) { clear_flags_and_reserved(record, 8); }

void normalise(MHDRDATA& record) { clear_flags_and_reserved(record, 8); }

void normalise(WHOSONDATA& record) { std::memset(record.reserved, 0, sizeof record.reserved); }

void MCONF_DAT::open_default() { open_joined(file, data_places.data_path, "MWORK\\MCONF.DAT"); }

void MNNNN_HDR::open_default(int16_t conference) {
  // Conference 7 gives M0007.HDR; even -32768 needs just 18 bytes with the NUL.
  char name[24];
  std::snprintf(name, sizeof name, "MWORK\\M%04d.HDR", int(conference));
  open_joined(file, data_places.data_path, name);
}

void NETWORK_DAT::open_default() {
  open_joined(file, data_places.data_path, "MWORK\\NETWORK.DAT");
}

void FAREA_DAT::open_default() { open_joined(file, data_places.data_path, "MWORK\\FAREA.DAT"); }

void DOORS_TMP::open_default() { open_joined(file, data_places.work_dir, "NWORK\\DOORS.TMP"); }

void WHOSON_DAT::open_default() {
  open_joined(file, data_places.data_path, "MWORK\\WHOSON.DAT");
}

void EVENTS_DAT::open_default(const char* name) {
  if (name == nullptr) name = "";
  char relative[DOS_PATH_SIZE];
  const int length = std::snprintf(relative, sizeof relative, "NWORK\\%s", name);
  // snprintf returns the uncut length, so a cut name is caught here instead of opening a different
  // file.
  if (length < 0 || size_t(length) >= sizeof relative) {
    char shown[96];
    std::snprintf(shown, sizeof shown, "%s", name);
    error_hook("Event file name too long: %s", shown);
    return;
  }
  open_joined(file, data_places.work_dir, relative);
}
