/*
 * Throws the error kept from a box once: it is emptied first, so later checks don't repeat it.
 */
#include "Failures.h"

#include <stdexcept>
#include <utility>

void FailingBoxes::throwIfShown()
{
    if (m_error.isEmpty())
        return;
    const QString message = std::exchange(m_error, QString());
    throw std::runtime_error(message.toStdString());
}
