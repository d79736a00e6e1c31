#pragma once

// Loads Qt's own Bulgarian translation into the running application, so the
// standard buttons and dialogs ("Да", "Не", ...) speak the program's language.
// False when the translation is not installed (the program runs on in English).
bool installQtBulgarian();
