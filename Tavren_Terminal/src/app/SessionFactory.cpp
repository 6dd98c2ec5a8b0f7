/*
 * Anchors the abstract factory's virtual destructor in one translation unit.
 */
#include "app/SessionFactory.h"

namespace tavren {

SessionFactory::~SessionFactory() = default;

} // namespace tavren
