// DATAFILE<T>: one BBS file of fixed-size records of type T, numbered from 1.
//
// Every record type T provides, as free functions found by overload:
//   void normalise(T& record);  // clears unused flag bits and reserved bytes
//                               // (does nothing for types with neither)
#pragma once

#include <cstdint>

#include "bbsdata/error_hook.h"
#include "bbsdata/io_shared.h"

template <typename T>
struct DATAFILE {
  int16_t is_open;
  STREAM stream;
  char path[81];
  T record;

  DATAFILE() : is_open(0) {}
  ~DATAFILE() { close(); }
  DATAFILE(const DATAFILE&) = delete;
  DATAFILE& operator=(const DATAFILE&) = delete;

  void open(const char* file_path);  // close first; "r+b", else create "w+b"
  int close();
  void read(int32_t n);
  // read() with hold_lock set: the record's region stays locked until the
  // next write() of it (or release_held()), so a read-change-write of one
  // record cannot lose another node's change made in between.
  void read_held(int32_t n);
  void release_held();
  void write(int32_t n);             // normalises `record` first
  int32_t count();
  void check(int32_t min_records);
};
