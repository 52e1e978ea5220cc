// First contact: the two ways in, free use or a shop customer linking the PC to an order.
// Drawn by the shell instead of the navigation whenever no mode has been chosen.

import { state } from '../state.js';
import { go } from '../shell.js';
import { firstRunSetup } from '../registration.js';
import { icon } from '../icons.js';
import { doorCard } from './door_card.js';
import { activateView } from './link.js';

/** The welcome screen. */
export function doorsView(shell) {
  shell.innerHTML = doorCard(`<h1>Bienvenido a Vorquel Vardelo</h1>
<p class="door-txt">El mantenimiento de tu PC: optimizá, limpiá y cuidá tu equipo. Gratis y sin vueltas. ¿Cómo querés empezar?</p>
<div class="choices">
<button type="button" class="choice" data-act="free"><span class="ico-box t-accent">${icon('optim', 20)}</span><span class="ch-txt"><b>Usar gratis</b><span>Revisá y mejorá tu PC ahora mismo</span></span></button>
<button type="button" class="choice" data-act="client"><span class="ico-box t-accent">${icon('shield', 20)}</span><span class="ch-txt"><b>Soy cliente de Vorquel</b><span>Vinculá tu equipo con tu número de orden</span></span></button>
</div>
<p class="fine">No vende tus datos ni los manda a ningún lado. Lo podés desinstalar cuando quieras.</p>`);
  return {
    actions: {
      free() {
        state.cfg.mode = 'publico';
        firstRunSetup();
        go('inicio');
      },
      client() {
        activateView(false);
      },
    },
  };
}
