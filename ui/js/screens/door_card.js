// The centred card with the shield mark that the welcome and link screens share.

import { logo } from '../icons.js';

export function doorCard(inner) {
  return `<div class="door-wrap"><section class="card door"><div class="door-logo">${logo(40, '#fff', 'var(--accdeep)')}</div>
${inner}</section></div>`;
}
