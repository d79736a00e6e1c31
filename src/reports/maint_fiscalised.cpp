// The tax-directorate panel's list and report of the devices fiscalised in
// the report period.
#include "reports/maint.h"

void maint::FiskBuild_Click()
{
}

void maint::MovePrev_Click()
{
}

void maint::MoveNext_Click()
{
}

void maint::Update_Click()
{
}

void maint::FiskDrop_Click()
{
}

void maint::Gener_Click()
{
}

void maint::preview_Click()
{
}
