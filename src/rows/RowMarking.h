// Rows marked by work over the whole list, done in steps from the event loop so that a million
// rows never hold the window: the invoices' latest submissions under "Bejelentetlen".
#pragma once

class RowMarking {
public:
    virtual ~RowMarking() = default;
    // Does about `rows` rows' work; true once all of it is done (0: only asks).
    virtual bool step(int rows) = 0;
    // Once done, at every pass: whether `row` is marked now (a mark may follow the clock).
    virtual bool marked(int row) const = 0;
};
