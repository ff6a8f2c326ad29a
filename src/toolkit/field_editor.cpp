// Placeholder bodies; the field editor is being written.
#include "toolkit/field_editor.h"

#include "toolkit/ui.h"

namespace kelpo::toolkit {

int FieldEditor::edit_field(char, int length, std::string& text, int, int, int, int, int) {
    ui_.wait_for_input();
    int key = ui_.read_key();
    text.resize(static_cast<size_t>(length), ' ');
    return key;
}
void FieldEditor::wait_for_key() { ui_.wait_for_input(); }
void FieldEditor::run_screen_blanker() {}

}  // namespace kelpo::toolkit
