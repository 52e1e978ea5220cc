// Sections whose screens are not built yet show their title and the footer line, so the
// navigation is complete while each screen arrives in its own module (which replaces this one
// by registering the same id).

import { registerScreen, screenLabel, NAV } from '../app.js';
import { SITE_LABEL } from '../deploy.js';

function upcoming(id) {
  return (col) => {
    col.innerHTML = `<header class="page-head"><h1>${screenLabel(id)}</h1></header><footer class="foot-line"><span>${screenLabel(id)}</span><span>Vorquel · ${SITE_LABEL}</span></footer>`;
  };
}

for (const id of [...NAV.filter((n) => n.id && n.id !== 'inicio').map((n) => n.id), 'ayuda']) {
  registerScreen(id, upcoming(id));
}
