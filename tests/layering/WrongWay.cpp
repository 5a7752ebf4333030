// A row file that reaches up into the lists: the include check must refuse it.
#include "db/Fields.h"
#include "lists/FindBar.h"
#include "RowView.h"
