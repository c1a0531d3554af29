// Game code cannot use SQLite.
#include <sqlite3.h>
