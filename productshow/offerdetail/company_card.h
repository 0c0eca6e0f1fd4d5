// The company card of the product detail page: the posting member's name link, contact line,
// messenger presence box and the three-tab card (trust index with certificate and review
// counts, company information, contact details), built from the member columns of the product
// row. Runs inside the detail block on the page object's own thread.
#pragma once

#include "frame/page_object.h"
#include "platform/ado/ado.h"

namespace qv::pages::productshow {

// Sets Qv_TM_H, Qv_TR_CORNAME, Qv_TR_LIANXI, Qv_TM_ONLINE and Qv_TR_CORCOUNT from the member
// columns of `row`'s current record (id, url, qymc, email, name, ch, zw, user, tm, trust_score,
// qylb, the three lookup ids, phone, fax, mobile, Country, sf, city, address, post, web).
// Counts and lookups run on `conn` through the working fields sql, c, totle and rsc; a lookup id
// without its row gives an empty title. A failing query raises, for the block's error exit.
void BuildCompanyCard(frame::PageObject& page, const ado::Recordset& row);

}  // namespace qv::pages::productshow
