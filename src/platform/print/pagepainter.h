#pragma once

#include "pagemodel.h"

class QPainter;
class QRectF;

// Draws a page on any painter device (screen, printer, PDF). Texts stay text.
// `target` is the device area that the whole page maps onto.
void paintPage(QPainter& painter, const PageModel& page, const QRectF& target);
