// The title bar: brand, version, theme switch and the three window buttons.

import { state } from './state.js';
import { inv, save } from './host.js';
import { esc } from './format.js';
import { icon, logo } from './icons.js';
import { notify } from './tray.js';
import { render } from './shell.js';

export function titleBarHtml() {
  const { cfg, info, winMax } = state;
  const dark = cfg.theme !== 'light';
  const maxTip = winMax ? 'Restaurar' : 'Maximizar';
  return `<div class="tb-brand">${logo(20)}<span class="tb-name">Vorquel Vardelo</span><span class="tb-ver">v${esc(info.version)}</span></div>
<div class="tb-btns">
<button type="button" class="tb-theme" data-act="theme" title="Cambiar entre claro y oscuro" aria-label="Cambiar tema">${icon(dark ? 'sun' : 'moon', 16)}</button>
<button type="button" class="tb-win" data-act="min" title="Minimizar" aria-label="Minimizar">${icon('min', 16)}</button>
<button type="button" class="tb-win" data-act="max" title="${maxTip}" aria-label="${maxTip}">${icon(winMax ? 'restore' : 'max', 16)}</button>
<button type="button" class="tb-win tb-close" data-act="close" title="Cerrar (sigue en la bandeja)" aria-label="Cerrar">${icon('close', 16)}</button>
</div>`;
}

async function onClick(e) {
  const b = e.target.closest('[data-act]');
  if (!b) return;
  const { cfg } = state;
  switch (b.dataset.act) {
    case 'theme':
      cfg.theme = cfg.theme === 'light' ? 'dark' : 'light';
      save();
      render();
      break;
    case 'min':
      inv('win_minimize').catch(() => {});
      break;
    case 'max':
      try {
        state.winMax = !!(await inv('win_toggle_max'));
        render();
      } catch {
        /* the window stays as it was */
      }
      break;
    case 'close':
      inv('win_hide').catch(() => {});
      if (cfg.mode && !cfg.trayHintShown) {
        cfg.trayHintShown = true;
        save();
        notify('Vorquel Vardelo sigue activo', 'Lo encontrás al lado del reloj. Para cerrarlo del todo: clic derecho en el escudo › Salir.', 'inicio');
      }
      break;
    default:
  }
}

let maxTimer = 0;

/** A double click on the bar or a Windows snap changes the window without our button. */
function onResize() {
  clearTimeout(maxTimer);
  maxTimer = setTimeout(async () => {
    try {
      const m = !!(await inv('win_is_max'));
      if (m !== state.winMax) {
        state.winMax = m;
        document.getElementById('tbar').innerHTML = titleBarHtml();
      }
    } catch {
      /* keep the icon */
    }
  }, 150);
}

/** The title bar's listeners, set once: the bar itself is never replaced, only its content. */
export function wireTitleBar() {
  document.getElementById('tbar').addEventListener('click', onClick);
  window.addEventListener('resize', onResize);
}
