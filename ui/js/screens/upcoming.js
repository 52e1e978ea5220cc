// Sections whose screens are not built yet show their title and the footer line, so the
// navigation is complete while each screen arrives in its own module (its line in screens.js
// then names that module instead of this one).

import { SITE_LABEL } from '../deploy.js';

export function draw(col, entry) {
  col.innerHTML = `<header class="page-head"><h1>${entry.label}</h1></header><footer class="foot-line"><span>${entry.label}</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;
}
