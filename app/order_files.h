// Commands 136 and 137: the table's order exported to an order file, and
// an order file imported as an edit of the table.
#pragma once

void ExportOrder();
void ImportOrder();
