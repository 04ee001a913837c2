#pragma once
#include "core/data_set.h"

#include <cstddef>

// Bisection on the dates of a channel read in place. A record whose date is 0
// holds no sample of the channel; with skipEmpty such records are passed over.
// The dates that are kept must run in order (as a sorted data set holds them).
namespace tessaly {

// First row of pts whose kept date is not below key; pts.size() when none.
std::size_t FirstRowNotBefore(const column_points& pts, bool skipEmpty, double key);

} // namespace tessaly
