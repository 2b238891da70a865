#include "QueueSettingsToolbar.h"

#include "BinaryData.h"
#include "Languages.h"
#include "QueueSettingsToolbarCommand.h"

QueueSettingsToolbar::QueueSettingsToolbar()
{
    buttonSize = 14;
    gap = 10;
    xMargin = 10;
    yMargin = 7;

    addLeftButton(QueueSettingsToolbarCommand::addQueue, BinaryData::toolbar_add_svg, BinaryData::toolbar_add_svgSize,
                  Languages::getInstance()->_get("Toolbar_AddQueue"));
    addLeftButton(QueueSettingsToolbarCommand::deleteQueue, BinaryData::toolbar_delete_svg,
                  BinaryData::toolbar_delete_svgSize, Languages::getInstance()->_get("Toolbar_DeleteQueue"));
}
