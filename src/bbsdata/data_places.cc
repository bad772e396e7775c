/*
 * Defines the shared data_places, starting with empty paths and zero counts.
 */
#include "bbsdata/data_places.h"

DATA_PLACES data_places = {};
