// The OS/2 flavour (pkelpo).
#include "panes/flavour.h"

namespace kelpo::panes {

const Flavour& os2_flavour() {
    static const Flavour f{"pkelpo", "Quit Kelpo session? (<ESC> (Y)es)  (N)o ...", false, true, false, true};
    return f;
}

}  // namespace kelpo::panes
