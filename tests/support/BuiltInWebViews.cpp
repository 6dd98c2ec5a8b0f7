#include "mail/ui/WebEngineViewMaker.h"
#include "mail/ui/WebViews.h"

// A program that links the web views (tests, galleries, benchmarks) makes them without the plugin.
namespace {

[[maybe_unused]] const bool installed = [] {
    static tavren::WebEngineViewMaker maker;
    tavren::WebViews::setBuiltIn(&maker);
    return true;
}();

} // namespace
