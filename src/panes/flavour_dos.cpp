// The DOS flavour (kelpo).
#include "panes/flavour.h"

namespace kelpo::panes {

const Flavour& dos_flavour() {
    static const Flavour f{"kelpo", "Quit Kelpo session? (<ESC> (Y)es)  (N)o  (C)hange to active path..", true,
                           false, true, false};
    return f;
}

}  // namespace kelpo::panes
