/*
 * Defines the monitor interface's virtual destructor out of line.
 */
#include "app/StatusMonitoring.h"

namespace tavren {

StatusMonitoring::~StatusMonitoring() = default;

} // namespace tavren
