/*
 * ztsdk.h -- everything a plug-in module includes: the object model's binary
 * interface and the interfaces of every engine family. Plain C.
 */
#ifndef ZTSDK_H
#define ZTSDK_H

#include <ztresult.h>
#include <ztcom.h>
#include <ztthread.h>
#include <ztimage.h>
#include <ztconfig.h>
#include <zthost.h>
#include <ztlog.h>
#include <ztmessage.h>
#include <ztcommand.h>
#include <ztscene.h>
#include <ztenvelope.h>
#include <zteval.h>
#include <ztlocator.h>
#include <ztmesh.h>
#include <zttrisurf.h>
#include <ztsurface.h>
#include <ztselect.h>
#include <ztpreset.h>
#include <zttableau.h>
#include <ztparticle.h>
#include <zttexture.h>
#include <ztsample.h>
#include <ztview.h>
#include <ztscript.h>
#include <ztdialog.h>
#include <ztvector.h>
#include <zttool.h>
#include <ztapp.h>
#include <ztrender.h>

#endif /* ZTSDK_H */
