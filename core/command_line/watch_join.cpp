#include "core/command_line/watch_join.h"

#include "core/wipe.h"

namespace varnhold {

ArmedJoin::~ArmedJoin() { wipe(arguments); }

}  // namespace varnhold
