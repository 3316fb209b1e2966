/*
 * Registers one PNG resource per square size, which Qt loads on demand.
 */
#include "ui/platform/application_icon.h"

#include <QString>

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/MAINICON/seriesgen-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}
